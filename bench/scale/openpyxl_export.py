#!/usr/bin/env python3
"""The reference run of an XLSX export: every row of a SQLite table written
with openpyxl in write-only mode, a header row of the column names first.
Usage: openpyxl_export.py DATABASE TABLE OUT.xlsx"""
import sqlite3
import sys

import openpyxl

database, table, out = sys.argv[1:4]
connection = sqlite3.connect(f"file:{database}?mode=ro", uri=True)
rows = connection.execute(f'SELECT * FROM "{table}"')
workbook = openpyxl.Workbook(write_only=True)
sheet = workbook.create_sheet(table)
sheet.append([column[0] for column in rows.description])
for row in rows:
    sheet.append(row)
workbook.save(out)

#!/usr/bin/env python3
"""Prints the first sheet of an XLSX file for the command-line tests: first
{"frozen": CELL}, then one JSON array per row with numbers as JSON numbers,
text as strings, dates as YYYY-MM-DD and empty cells as null."""
import datetime
import json
import sys

import openpyxl

sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps({"frozen": sheet.freeze_panes}))
for row in sheet.iter_rows(values_only=True):
    print(json.dumps([cell.strftime("%Y-%m-%d") if isinstance(cell, datetime.datetime) else cell for cell in row]))

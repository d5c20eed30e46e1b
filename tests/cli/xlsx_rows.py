#!/usr/bin/env python3
"""Prints the first sheet of an XLSX file for the command-line tests: first
{"frozen": CELL, "widths": [...], "shown": [...]} (each column's width and the
characters of its longest value as its number format shows it), then one JSON
array per row with numbers as JSON numbers, text as strings, dates as
YYYY-MM-DD and empty cells as null."""
import datetime
import json
import sys

import openpyxl
from openpyxl.utils import get_column_letter


def shown(cell):
    value = cell.value
    if value is None:
        return ""
    if isinstance(value, datetime.datetime):
        return value.strftime("%Y-%m-%d")
    if isinstance(value, (int, float)):
        pattern = cell.number_format
        places = len(pattern.split(".")[1]) if "." in pattern else 0
        return f"{value:.{places}f}" if places or pattern != "General" else str(value)
    return max(str(value).split("\n"), key=len)


sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
longest = [0] * sheet.max_column
for row in sheet.iter_rows():
    for cell in row:
        longest[cell.column - 1] = max(longest[cell.column - 1], len(shown(cell)))
# A column the file gives no width has the spreadsheet's default of 8.43 digits.
letters = [get_column_letter(i + 1) for i in range(sheet.max_column)]
widths = [sheet.column_dimensions[letter].width if letter in sheet.column_dimensions else 8.43 for letter in letters]
print(json.dumps({"frozen": sheet.freeze_panes, "widths": widths, "shown": longest}))
for row in sheet.iter_rows(values_only=True):
    print(json.dumps([cell.strftime("%Y-%m-%d") if isinstance(cell, datetime.datetime) else cell for cell in row]))

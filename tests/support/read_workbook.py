#!/usr/bin/python3
"""Dumps what a test checks of an .xlsx workbook, one fact a line, through
openpyxl: sheets, cells (type, number format, fill, border colour, value),
merges, outline levels, row heights, column widths, frozen pane, gridlines.
Tabs and line breaks inside values are written as \\t and \\n."""
import sys

import openpyxl


def text(value):
    return str(value).replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def colour(c):
    if c is None or c.rgb is None or not isinstance(c.rgb, str):
        return "-"
    return c.rgb[-6:].upper()


book = openpyxl.load_workbook(sys.argv[1])
for sheet in book.worksheets:
    print("sheet\t" + text(sheet.title))
    print("freeze\t" + (sheet.freeze_panes or "-"))
    print("gridlines\t" + ("1" if sheet.sheet_view.showGridLines in (None, True) else "0"))
    print("summarybelow\t" + ("1" if sheet.sheet_properties.outlinePr is None or sheet.sheet_properties.outlinePr.summaryBelow in (None, True) else "0"))
    for merged in sheet.merged_cells.ranges:
        print("merge\t" + str(merged))
    for index, dim in sorted(sheet.row_dimensions.items()):
        print("row\t%d\t%d\t%s" % (index, dim.outlineLevel or 0, "-" if dim.ht is None else repr(float(dim.ht))))
    for letter, dim in sorted(sheet.column_dimensions.items()):
        if dim.width is not None and dim.customWidth:
            for col in range(dim.min or 0, (dim.max or 0) + 1):
                print("width\t%d\t%r" % (col, float(dim.width)))
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is None and not cell.has_style:
                continue
            fill = cell.fill.fgColor if cell.fill is not None and cell.fill.fill_type == "solid" else None
            print("cell\t%s\t%s\t%s\t%s\t%s\t%s" % (cell.coordinate, cell.data_type, cell.number_format,
                                                  colour(fill), colour(cell.border.left.color),
                                                  "" if cell.value is None else text(cell.value)))

# Reads a workbook with openpyxl and prints what the exporter's test checks, as JSON:
# every cell that has a value or a look, the widths of the columns and the sheet's print layout.
import json
import re
import sys

import openpyxl
from openpyxl.utils import get_column_letter

book = openpyxl.load_workbook(sys.argv[1])
sheet = book.active

def shown(value):
    # The reader leaves the file's character escapes (_xHHHH_) as they are; a spreadsheet shows
    # the characters they stand for.
    if isinstance(value, str):
        return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), value)
    return value


cells = []
for row in sheet.iter_rows():
    for cell in row:
        fill = cell.fill.fgColor.rgb if cell.fill is not None and cell.fill.fill_type == "solid" else None
        cells.append({
            "row": cell.row,
            "column": cell.column,
            "value": shown(cell.value),
            "type": cell.data_type,
            "bold": bool(cell.font.b),
            "border": [cell.border.left.style, cell.border.right.style, cell.border.top.style,
                       cell.border.bottom.style],
            "fill": fill if isinstance(fill, str) else None,
            "wrap": bool(cell.alignment.wrap_text),
            "format": cell.number_format,
        })
widths = {}
for column in range(1, sheet.max_column + 1):
    dimension = sheet.column_dimensions.get(get_column_letter(column))
    if dimension is not None and dimension.customWidth:
        widths[str(column)] = dimension.width
setup = sheet.page_setup
layout = {
    "orientation": setup.orientation,
    "fitToPage": bool(sheet.sheet_properties.pageSetUpPr is not None and sheet.sheet_properties.pageSetUpPr.fitToPage),
    # A missing count is the file format's default, 1.
    "fitToWidth": 1 if setup.fitToWidth is None else int(setup.fitToWidth),
    "fitToHeight": 1 if setup.fitToHeight is None else int(setup.fitToHeight),
    "titleRows": sheet.print_title_rows,
    "freeze": sheet.freeze_panes,
    "autofilter": sheet.auto_filter.ref,
}
json.dump({"cells": cells, "widths": widths, "sheets": len(book.worksheets), "layout": layout}, sys.stdout,
          ensure_ascii=False)

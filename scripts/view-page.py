#!/usr/bin/env python3
"""The page scripts/cgm view hosts: the viewer control with the drawing as
its src, every piece of the path escaped for its place (URL, then HTML).
A script error once the control is ready (a local drawing may be in before
the scripts run) means no picture came in.
  view-page.py <drawing's absolute Linux path> <page file>
"""
import html
import os
import sys
from urllib.parse import quote_from_bytes


def drawing_url(path):
    return 'file:///Z:' + quote_from_bytes(os.fsencode(path), safe='/')


def page(path):
    return f"""<!DOCTYPE html>
<html><head><title>{html.escape(os.path.basename(path))}</title></head><body>
<object id="drawing" classid="clsid:9757ED43-D860-4763-AC0A-67341C61BE55" width="100%" height="100%">
<param name="src" value="{html.escape(drawing_url(path))}"></object>
<script>
function checkPicture() {{
  if (drawing.ReadyState == 4 && !drawing.doc.picture) {{ window.close(); throw new Error("no picture"); }}
}}
checkPicture();
</script>
<script for="drawing" event="ReadyStateChange()">checkPicture();</script>
</body></html>
"""


if __name__ == '__main__':
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[2], 'w', encoding='utf-8') as out:
        out.write(page(sys.argv[1]))

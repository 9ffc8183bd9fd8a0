#!/usr/bin/env python3
"""The page scripts/cgm view hosts: the viewer control with the drawing as
its src, every piece of the path escaped for its place (URL, then HTML).
A script error once the control is ready (a local drawing may be in before
the scripts run) means no picture came in. With --no-bars the control shows
the drawing alone, without its toolbar and scroll bars (for a saved image).
  view-page.py <drawing's absolute Linux path> <page file> [--no-bars]
"""
import html
import os
import sys
from urllib.parse import quote_from_bytes


def drawing_url(path):
    return 'file:///Z:' + quote_from_bytes(os.fsencode(path), safe='/')


def page(path, bars=True):
    hidden = '' if bars else '\n<param name="bars" value="no">'
    return f"""<!DOCTYPE html>
<html><head><title>{html.escape(os.path.basename(path))}</title></head><body>
<object id="drawing" classid="clsid:9757ED43-D860-4763-AC0A-67341C61BE55" width="100%" height="100%">
<param name="src" value="{html.escape(drawing_url(path))}">{hidden}</object>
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
    if len(sys.argv) not in (3, 4) or (len(sys.argv) == 4 and sys.argv[3] != '--no-bars'):
        sys.exit(__doc__)
    with open(sys.argv[2], 'w', encoding='utf-8') as out:
        out.write(page(sys.argv[1], bars=len(sys.argv) == 3))

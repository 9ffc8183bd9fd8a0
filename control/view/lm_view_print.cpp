#include "view/lm_view.h"

void CLmView::PrintHeaderFooter(CDC*, CPrintInfo*) {}

void CLmView::EndPrintPreview(CDC*, CPrintInfo*, POINT, CPreviewView*) {}

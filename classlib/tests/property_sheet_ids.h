// Templates and controls of the property sheet test.
#pragma once

#define IDD_SHEET_PAGE_A 300
#define IDD_SHEET_PAGE_B 301
#define IDC_PAGE_CHECK 310

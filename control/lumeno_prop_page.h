// CLmPropPage: the control's one property page, "General": the URL of the
// drawing (the control's src) in edit control 613.
#pragma once

#include "ole_factory.h"
#include "ole_property_page.h"

extern const CLSID CLSID_LmPropPage;

class CLmPropPage : public COlePropertyPage {
public:
    CLmPropPage();
    void DoDataExchange(bool saving) override;

    class CLmPropPageFactory : public COleObjectFactory {
    public:
        CLmPropPageFactory();
        bool UpdateRegistry(bool reg) override;
    };

private:
    CString m_src;
};

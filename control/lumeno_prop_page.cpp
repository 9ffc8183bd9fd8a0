/*
 * Supplies the property page that edits the control's "src" text, with the factory that creates
 * the page and registers its class.
 */
#include "lumeno_prop_page.h"

#include "ole_registration.h"

#include <new>

// {6CB4F9D9-72F1-41CE-B420-7513F3AB95F9}
const CLSID CLSID_LmPropPage = {0x6CB4F9D9, 0x72F1, 0x41CE, {0xB4, 0x20, 0x75, 0x13, 0xF3, 0xAB, 0x95, 0xF9}};

CLmPropPage::CLmPropPage() : COlePropertyPage(200, 200)
{
    SetHelpInfo("Lumeno ActiveX control properties", "lumeno.hlp", 0);
}

void CLmPropPage::DoDataExchange(bool saving)
{
    DDP_Text(saving, 613, "src", m_src);
}

CLmPropPage::CLmPropPageFactory::CLmPropPageFactory()
    : COleObjectFactory(CLSID_LmPropPage, "LUMENO.LumenoPropPage.1", []() -> IUnknown* {
          // Without memory this returns null instead of throwing.
          return new (std::nothrow) CLmPropPage;
      })
{
}

// Registration hands over no program id for the page, so removal passes null in its place.
bool CLmPropPage::CLmPropPageFactory::UpdateRegistry(bool reg)
{
    return reg ? AfxOleRegisterPropertyPageClass(CLSID_LmPropPage, "Lumeno Property Page")
               : AfxOleUnregisterClass(CLSID_LmPropPage, nullptr);
}

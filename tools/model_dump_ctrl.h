// A control for a document outside a browser page: the document URL is the
// local file, texts become hotspots, the install folder comes from the
// registry, and navigation, progress and messages are recorded.
#pragma once

#include "comm_lm.h"
#include "host_page.h"

#include <string>
#include <vector>

class ModelDumpCtrl : public CommLMCtrl {
public:
    ModelDumpCtrl();

    void SetSpotgen(bool on) { m_spotgen = on ? 1 : 0; }
    void SetHostPage(bool on) { m_hostPage = on ? 1 : 0; }
    void SetViewport(const float viewport[4], const int32_t percent[4]);
    void SetUriFragment(const CString& fragment) { m_fragment = fragment; }
    void SetContainerUrl(const CString& url) { m_containerUrl = url; }
    void SetLinkTarget(const CString& target) { m_linkTarget = target; }
    // The install folder; empty: "Install Path" from the registry.
    void SetInstallPath(const CString& path) { m_installPath = path; }
    NameValueList& PageList() { return m_page; }

    void ShowProgress(int value) override { progress.push_back(value); }
    void NavigateTo(const CString& url, const CString& target) override
    {
        navigations.push_back(url.str() + " -> " + target.str());
    }
    CString GetLinkTarget() override { return m_linkTarget; }
    CString GetUriFragment() override { return m_fragment; }
    HWND GetControlHwnd() const override { return nullptr; }
    NameValueList* GetNameValueList() override { return &m_page; }
    CString GetContainerUrl() override { return m_containerUrl; }
    COLORREF GetAmbientBackColor() override { return RGB(255, 255, 255); }
    void FireEvent(DISPID, const void*) override {}
    void SetMessageText(const CString& text) override { messages.push_back(text.str()); }
    LRESULT SendControlMessage(UINT, WPARAM, LPARAM) override { return 0; }
    void SetSrc(const CString&) override {}
    CString GetImportOption(const CString&) override { return CString(); }
    void SetImportOption(const CString&, const CString&) override {}
    CString GetInstallPath() override;

    std::vector<int> progress;
    std::vector<std::string> navigations;
    std::vector<std::string> messages;

private:
    CString m_linkTarget;
    CString m_containerUrl;
    CString m_installPath;
    NameValueList m_page;
};

// CDlgAbout: the about box (template 1): the picture with the control's
// description and version written onto it, and OK below it.
#pragma once

#include "dialog.h"
#include "view/bitmap_ex.h"

inline constexpr UINT kDialogAbout = 1;
inline constexpr UINT kAboutPicture = 5;
inline constexpr UINT kAboutDescription = 101;
// Where the texts go, in picture pixels.
inline constexpr POINT kAboutDescriptionAt = {212, 56};
inline constexpr POINT kAboutVersionAt = {212, 70};
inline constexpr POINT kAboutSpecialBuildAt = {212, 100};

class CDlgAbout : public CDialog {
public:
    explicit CDlgAbout(HWND parent);

    const CString& GetDescription() const { return m_description; }
    const CString& GetShortVersion() const { return m_shortVersion; }
    const CString& GetFullVersion() const { return m_fullVersion; }
    const CString& GetSpecialBuild() const { return m_specialBuild; }
    SIZE GetPictureSize() const { return m_pictureSize; }
    // "Version <short> (<full>)".
    CString GetVersionLine() const;

protected:
    BOOL OnInitDialog() override;
    BOOL OnPaint() override;
    // The file whose version resource is shown: the module of this code.
    virtual CString GetVersionModulePath() const;

private:
    void ReadVersionResource();

    CString m_description;
    CString m_shortVersion;
    CString m_fullVersion;
    CString m_specialBuild;
    CBitmapEx m_picture;
    SIZE m_pictureSize = {};
    SIZE m_windowSize = {};
    bool m_textsWritten = false;
};

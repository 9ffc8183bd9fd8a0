// Sections and keys of the control's settings file Lumeno.ini. No key has a
// written default: a missing key reads as 0 or the empty text.
#pragma once

inline constexpr char kIniSectionActiveX[] = "ActiveX";
inline constexpr char kIniSectionAddOns[] = "ActiveX/Add-Ons";

// "ActiveX": the version of the control that last started.
inline constexpr char kIniKeyVersion[] = "Version";
inline constexpr char kControlVersionText[] = "3.2.0.2";
// "ActiveX/Add-Ons", edited by hand: non-zero turns host-page mode on.
inline constexpr char kIniKeyUseHtmlCompFile[] = "UseHtmlCompFile";
// A first character other than '0' (an empty value too) enables Spotgen.
inline constexpr char kIniKeyEnableSpotgen[] = "EnableSpotgen";
// Fragment and target frame handed to the instance that shows a link's target.
inline constexpr char kIniKeyUriFragment[] = "UriFragment";
// The host page's language, which selects the menu text file.
inline constexpr char kIniKeyMenuLanguage[] = "MenuLanguage";
// Edited by hand: non-zero makes menu texts follow "MenuLanguage".
inline constexpr char kIniKeyUseMenuLanguage[] = "UseMenuLanguage";

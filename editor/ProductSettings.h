#pragma once

// The product identity the window shows, set by the build (editor/CMakeLists.txt).
inline constexpr const char* productName = "N75 Skylane";
inline constexpr const char* productVersion = N75_PRODUCT_VERSION;

// The maker's web page, linked from the About window, and the text the link shows (the address
// without its scheme).
inline constexpr const char* makerWebPageAddress = N75_MAKER_WEB_PAGE_ADDRESS;
inline constexpr const char* makerWebPageText = N75_MAKER_WEB_PAGE_TEXT;

// The one-page quick guide that the settings menu opens in the web browser.
inline constexpr const char* quickGuideAddress = N75_QUICK_GUIDE_ADDRESS;

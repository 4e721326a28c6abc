#pragma once

/// Registers the advertising components for scene data: AdController and
/// the ad-network adapters (BaseAds and its variants).
void RegisterAdsTypes();

#pragma once

// Every word by which this build names its platform on the wire. The back end groups some platform-neutral
// downloads under "macos"; everywhere else the Linux build describes itself truthfully.
namespace PlatformWords {

// The platform part of a device identifier ("dev_linux_...").
inline constexpr const char *kDeviceIdPlatform = "linux";

// The platform and system family named in error reports.
inline constexpr const char *kErrorReportPlatform = "Linux";

// The platform under which the back end files the speech models (and their commands and acknowledgements) this
// build can run: they are platform-neutral, and the back end offers them to "macos".
inline constexpr const char *kSpeechModelPlatform = "macos";
// A release for every platform.
inline constexpr const char *kAllPlatforms = "all";
// The platform a support push device is registered for.
inline constexpr const char *kSupportDevicePlatform = "Linux";

// The platform the update check asks releases for: no macOS disk image is ever offered to this build.
inline constexpr const char *kUpdatePlatform = "linux";

} // namespace PlatformWords

#pragma once

// Every word by which this build names its platform on the wire. The back end groups some platform-neutral
// downloads under "macos"; everywhere else the Linux build describes itself truthfully.
namespace PlatformWords {

// The platform part of a device identifier ("dev_linux_...").
inline constexpr const char *kDeviceIdPlatform = "linux";

// The platform and system family named in error reports.
inline constexpr const char *kErrorReportPlatform = "Linux";

// The platform the update check asks releases for: no macOS disk image is ever offered to this build.
inline constexpr const char *kUpdatePlatform = "linux";

} // namespace PlatformWords

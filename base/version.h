// The program's version. The build sets it from the project version in CMakeLists.txt,
// the one place it is written; the banner, --version, the closing notice and the VA
// line of simulation files all read it from here.
#pragma once

#if !defined(ZAN_VERSION_MAJOR) || !defined(ZAN_VERSION_MINOR) || !defined(ZAN_VERSION)
#error "the build defines ZAN_VERSION_MAJOR, ZAN_VERSION_MINOR and ZAN_VERSION"
#endif

namespace zan {

constexpr int VERSION_MAJOR = ZAN_VERSION_MAJOR;
constexpr int VERSION_MINOR = ZAN_VERSION_MINOR;

/// "MAJOR.MINOR", for joining with other literal text.
#define ZAN_VERSION_TEXT ZAN_VERSION

}  // namespace zan

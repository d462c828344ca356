#pragma once
// The framework's immutable shared text: labels, element identifiers, group
// names, font families. Static text is borrowed, anything else is shared and
// counted; copies are cheap on any thread.

#include "util/arc_cow.h"

namespace duve {

using SharedString = util::ArcCow;
using SharedStringHash = util::ArcCowHash;

}  // namespace duve

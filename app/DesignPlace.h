#pragma once

// The design's places as Qt's rectangles.

#include "window/Layout.h"

#include <QRect>

namespace torvane {

// A designed place (left, top, width and height in the design's pixels) as Qt's rectangle.
inline QRect Place(const DesignRect& place)
{
    return QRect(place.left, place.top, place.width, place.height);
}

} // namespace torvane

#pragma once
// Mouse cursor shapes the interface asks for; the window shows the system's own.
namespace velk {

enum class CursorShape { ARROW, IBEAM, POINTING_HAND, CROSS, WAIT, MOVE, DRAG, FORBIDDEN, RESIZE_H, RESIZE_V };

}  // namespace velk

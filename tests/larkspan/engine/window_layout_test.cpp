// The main window's places at other DPIs: unchanged at 96, scaled with their far edges, and the room a label
// may grow into.
#include <gtest/gtest.h>

#include "larkspan/engine/window_layout.h"

namespace larkspan {
namespace {

TEST(WindowLayoutAtDpi, EveryPlaceIsItselfAt96)
{
    for (const ControlPlace& place : controlPlaces()) {
        const ControlPlace scaled = placeAtDpi(place, kDesignDpi);
        EXPECT_EQ(scaled.x, place.x) << place.id;
        EXPECT_EQ(scaled.y, place.y) << place.id;
        EXPECT_EQ(scaled.width, place.width) << place.id;
        EXPECT_EQ(scaled.height, place.height) << place.id;
    }
    EXPECT_EQ(scaledToDpi(kFieldFontHeight, kDesignDpi), kFieldFontHeight);
}

struct Scaling {
    int pixels;
    int dpi;
    int scaled;
};

TEST(WindowLayoutAtDpi, RoundsToTheNearestPixel)
{
    const Scaling cases[] = {
        {15, 144, 23},   // 22.5 rounds up, as MulDiv does
        {15, 120, 19},   // 18.75
        {20, 120, 25},   {544, 192, 1088}, {550, 144, 825}, {0, 144, 0},
        {-11, 144, -17},  // a font's height in pixels of its em, as LOGFONT gives it
        {7, 96, 7},
    };
    for (const Scaling& tested : cases) {
        EXPECT_EQ(scaledToDpi(tested.pixels, tested.dpi), tested.scaled) << tested.pixels << " at " << tested.dpi;
    }
}

TEST(WindowLayoutAtDpi, NeighboursThatTouchStillTouchAndNoneOverlap)
{
    for (const int dpi : {120, 144, 168, 192, 240}) {
        for (const ControlPlace& a : controlPlaces()) {
            const ControlPlace sa = placeAtDpi(a, dpi);
            for (const ControlPlace& b : controlPlaces()) {
                const ControlPlace sb = placeAtDpi(b, dpi);
                if (a.y + a.height == b.y) {
                    EXPECT_EQ(sa.y + sa.height, sb.y) << a.id << " above " << b.id << " at " << dpi;
                }
                const bool overlapAt96 = a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
                                         b.y < a.y + a.height;
                const bool overlapScaled = sa.x < sb.x + sb.width && sb.x < sa.x + sa.width &&
                                           sa.y < sb.y + sb.height && sb.y < sa.y + sa.height;
                EXPECT_EQ(overlapScaled, overlapAt96) << a.id << " and " << b.id << " at " << dpi;
            }
        }
    }
}

TEST(WindowLayoutAtDpi, ALabelGrowsOnlyDownToTheControlBelowIt)
{
    struct Room {
        int label;
        int bottom;
    };
    const Room cases[] = {
        {208, 430},  // the hint, down to the Exit button
        {201, 40},   // the host label touches the host field
        {206, 160},  // the file label touches the file field
    };
    for (const Room& tested : cases) {
        const ControlPlace* label = controlPlace(tested.label);
        ASSERT_NE(label, nullptr) << tested.label;
        EXPECT_EQ(roomBottom(*label), tested.bottom) << tested.label;
    }
}

}  // namespace
}  // namespace larkspan

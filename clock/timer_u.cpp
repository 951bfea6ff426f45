// The analog dial: tick marks, numerals and three hands, drawn straight onto a surface that keeps its pixels.
#include "clock/timer_u.h"

#include "controls/DrawingSurface.h"
#include "platform/Rounding.h"
#include "platform/TimeSource.h"

#include <QTime>

#include <cmath>

namespace {

// Angles in radians, written out rather than computed: the hands' pixels depend on the last digit.
constexpr double HourStep = 0.5235987755982989;      // 1/12 of a turn
constexpr double MinuteStep = 0.10471975511965978;   // 1/60 of a turn
constexpr double QuarterTurn = 1.5707963267948966;   // from 3 o'clock, where angles start, up to 12

constexpr double TailDivisor = 5;    // the tail behind the centre is 1/5 of the hand
constexpr double ShortenX = 1.08;    // the pulled-in tip on the axis values
constexpr double ShortenY = 1.085;
constexpr double TickFactor = 1.141; // tick marks run from the dial radius out to this multiple
constexpr int NumeralShiftX = 3;     // from a numeral's point to its text cell's corner
constexpr int NumeralShiftY = 6;
constexpr int BeforeZero = 59;       // the previous position of a hand at 0

constexpr int SecondHand = 1;
constexpr int MinuteHand = 2;
constexpr int HourHand = 3;

struct Offsets
{
    int dx, dy;
};

// The point `length` from the centre in direction n × step, turning clockwise from 12 o'clock.
Offsets offsets(double step, int n, int length)
{
    const double angle = n * step - QuarterTurn;
    return {Trunc(length * std::cos(angle)), Trunc(length * std::sin(angle))};
}

bool isAxisValue(int value)
{
    return value == 0 || value == 15 || value == 30 || value == 45;
}

bool isAfterAxisValue(int value)
{
    return value == 1 || value == 16 || value == 31 || value == 46;
}

} // namespace

void DrawDial(DrawingSurface &surface, const QColor &faceColour)
{
    const int radius = Round(surface.height() / 2.0 - 6);
    const double cx = surface.width() / 2.0;
    const double cy = surface.height() / 2.0;

    for (int i = 0; i < 12; ++i) {
        const Offsets d = offsets(HourStep, i, radius);
        surface.moveTo(Round(cx - TickFactor * d.dx), Round(cy - TickFactor * d.dy));
        surface.lineTo(Round(cx - d.dx), Round(cy - d.dy));
    }

    static const char *const numerals[] = {"6", "3", "12", "9"};
    for (int j = 0; j < 4; ++j) {
        const Offsets d = offsets(QuarterTurn, 3 * j, radius);
        surface.setBrushColor(faceColour);
        surface.textOut(Round(cx - d.dx - NumeralShiftX), Round(cy - d.dy - NumeralShiftY),
                        QString::fromLatin1(numerals[j]));
    }

    DrawHands(surface);
}

void DrawHands(DrawingSurface &surface)
{
    const QTime now = TimeSource::now().time();
    const int radius = Round(surface.height() / 2.0);
    const int secondLength = radius - 5;
    const int minuteLength = radius - 30;
    const int hourLength = radius - 40;

    for (const int erase : {1, 0}) {
        surface.setPenColor(erase ? clInfoBk : clBlack);
        surface.setPenWidth(1);
        DrawHand(SecondHand, now.second(), erase, secondLength, surface);
        surface.setPenWidth(5);
        DrawHand(HourHand, now.hour(), erase, hourLength, surface);
        surface.setPenWidth(3);
        DrawHand(MinuteHand, now.minute(), erase, minuteLength, surface);
    }
    surface.setPenWidth(1);
}

void DrawHand(int handKind, int value, int erase, int length, DrawingSurface &surface)
{
    const double step = handKind == HourHand ? HourStep : MinuteStep;
    int n = value;
    if (erase == 1)
        n = value == 0 ? BeforeZero : value - 1;
    const Offsets d = offsets(step, n, length);
    const double cx = surface.width() / 2.0;
    const double cy = surface.height() / 2.0;

    surface.moveTo(Round(cx - d.dx / TailDivisor), Round(cy - d.dy / TailDivisor));
    if ((erase != 1 && isAxisValue(value)) || (erase != 0 && isAfterAxisValue(value)))
        surface.lineTo(Round(cx + d.dx / ShortenX), Round(cy + d.dy / ShortenY));
    else
        surface.lineTo(Round(cx + d.dx), Round(cy + d.dy));
}

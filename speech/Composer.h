// Turns an hour or a minute into Russian words and the unit word in the form the number requires,
// spoken as slices of the voice recording.
#pragma once

#include <QtGlobal>
#include <functional>

class PiecePlayer;

namespace Composer {

// The kind of a number: 1 is a minute, any other value an hour.
constexpr quint16 KindMinute = 1;
constexpr quint16 KindHour = 2;

// Plays the digit piece for 0 to 11; nothing for any other value.
void SayDigit(PiecePlayer &player, quint16 n);

// Speaks value and then its unit word. processMessages is called before the number and again
// before the unit word, so that a caller whose player waits out each piece (tiktak-say) can
// handle events between them.
void SayNumber(PiecePlayer &player, quint16 value, quint16 kind,
               const std::function<void()> &processMessages = {});

} // namespace Composer

// Alt and a letter by the key's place on the keyboard, whichever layout is on. Qt matches a
// mnemonic ("&Отложить": Alt+О) against the letter the active layout gives, so that it worked only
// in the Russian layout: in the US one the same key is J. Here a button's mnemonic is pressed by its
// key in either layout: by the key's X keycode (any layout), by the Russian letter or by the US
// layout's letter on the same key (ЙЦУКЕН on QWERTY: О is J).
#pragma once

#include <QChar>
#include <QString>

class QAbstractButton;

class LayoutKeys
{
public:
    // The letter on the same key in the other layout: the US layout's for a Russian letter, the
    // Russian for a US one (either case given, the capital returned); a null QChar for a character
    // on no letter key.
    static QChar otherLayout(QChar letter);
    // The X keycode of the key that has `letter` in the US or the Russian layout (a PC keyboard's
    // evdev code plus 8, as the X server and XWayland number the keys); 0 for none.
    static quint32 keycodeOf(QChar letter);
    // The mnemonic of a caption: the capital letter after its '&' ("&&" is a '&'), or a null QChar.
    static QChar mnemonic(const QString &caption);
    // "Alt+О (Alt+J)": the key as a hint names it, in both layouts.
    static QString altHint(QChar letter);

    // From now on Alt and the key of the button's mnemonic press it (focus, then a click, as Qt's
    // mnemonic does) in either layout, while the button is visible and enabled in the active
    // window; Qt's own shortcut for the mnemonic is not tried as well. Ends with the button.
    static void follow(QAbstractButton *button);
};

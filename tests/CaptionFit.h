// Whether the texts of a window fit the controls that show them: every caption is measured in the
// control's own font against the part of the control the style leaves for text.
#pragma once

#include <QString>

#include <vector>

class QWidget;

struct CaptionFit
{
    QString control;   // "Form3/CheckBox1", by object names (the class where there is none)
    QString text;      // the caption, or the line of it that is widest
    int neededWidth;   // pixels the text takes in the control's font
    int availableWidth;
    int neededHeight;
    int availableHeight;

    bool fits() const { return neededWidth <= availableWidth && neededHeight <= availableHeight; }
};

// Every visible control of the window (itself included) that shows a text: labels, tick boxes,
// radio and push buttons, tool buttons with text, group box titles, line edits, combo box items,
// calendar cells, the seconds and menu items (the alarm list's lines are the user's, not captions).
std::vector<CaptionFit> captionFits(QWidget *window);

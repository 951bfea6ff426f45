// The list with a tick box on each line that the check list box is built on, as screen readers see
// it: each line a tick box named by what is to be read for it, which tells them when its tick
// changes. Qt's own list shows its lines as list items, whose changed tick Orca never says, nor
// the tick of a line that is not ticked.
#pragma once

#include <QListWidget>

class CheckList : public QListWidget
{
    Q_OBJECT

public:
    explicit CheckList(QWidget *parent = nullptr);

    // What a screen reader reads for the line: `spoken`, or the line's text when it is empty.
    static void setSpokenText(QListWidgetItem *line, const QString &spoken);

    // What a screen reader is told when the list gets the focus without a line (ReaderNotice):
    // a list with no line says only its name and role otherwise.
    void setEmptyText(const QString &text) { m_emptyText = text; }
    QString emptyText() const { return m_emptyText; }

protected:
    // The line the arrows start from, which Qt makes current without a word when the list gets the
    // focus, is what a screen reader is told has the focus: it reads that line. An empty list
    // says its empty text.
    void focusInEvent(QFocusEvent *event) override;

private:
    QString m_emptyText;
};

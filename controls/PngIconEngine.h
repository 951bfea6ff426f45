// An icon made of PNG files, one per size, each read only when a picture of it is asked for and
// not kept: the program's window icon without the image-format plugins that Qt's own icon loads
// to find out what a file holds.
#pragma once

#include <QIconEngine>
#include <QList>
#include <QSize>
#include <QString>

class PngIconEngine : public QIconEngine
{
public:
    PngIconEngine() = default;

    void addFile(const QString &fileName, const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;
    QString key() const override;

private:
    struct File
    {
        QString name;
        QSize size;
    };
    // The smallest file at least as big as asked, else the biggest.
    const File *best(const QSize &size) const;

    QList<File> m_files;
};

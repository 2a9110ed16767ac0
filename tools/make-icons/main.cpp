// Usage: parlino-make-icons <favicon.svg> <icons-dir>
#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

static QByteArray renderPng(QSvgRenderer& svg, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

static bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: parlino-make-icons <favicon.svg> <icons-dir>\n");
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid())
        return 1;
    const QDir out(QString::fromLocal8Bit(argv[2]));
    const QByteArray png32 = renderPng(svg, 32), png128 = renderPng(svg, 128),
                     png256 = renderPng(svg, 256);
    bool ok = writeFile(out.filePath("32x32.png"), png32) &&
              writeFile(out.filePath("128x128.png"), png128) &&
              writeFile(out.filePath("128x128@2x.png"), png256);

    // ICO with embedded PNG images.
    QByteArray ico;
    {
        QDataStream s(&ico, QIODevice::WriteOnly);
        s.setByteOrder(QDataStream::LittleEndian);
        const QList<std::pair<int, QByteArray>> images{{32, png32}, {128, png128}, {256, png256}};
        s << quint16(0) << quint16(1) << quint16(images.size());
        quint32 offset = 6 + 16 * images.size();
        for (const auto& [size, data] : images) {
            s << quint8(size >= 256 ? 0 : size) << quint8(size >= 256 ? 0 : size) << quint8(0)
              << quint8(0) << quint16(1) << quint16(32) << quint32(data.size()) << offset;
            offset += data.size();
        }
        for (const auto& image : images)
            s.writeRawData(image.second.constData(), int(image.second.size()));
    }
    // ICNS with PNG chunks: ic07 (128) and ic08 (256).
    QByteArray icns;
    {
        QDataStream s(&icns, QIODevice::WriteOnly);
        s.setByteOrder(QDataStream::BigEndian);
        const quint32 total = 8 + (8 + png128.size()) + (8 + png256.size());
        s.writeRawData("icns", 4);
        s << total;
        s.writeRawData("ic07", 4);
        s << quint32(8 + png128.size());
        s.writeRawData(png128.constData(), int(png128.size()));
        s.writeRawData("ic08", 4);
        s << quint32(8 + png256.size());
        s.writeRawData(png256.constData(), int(png256.size()));
    }
    ok = ok && writeFile(out.filePath("icon.ico"), ico) &&
         writeFile(out.filePath("icon.icns"), icns);
    return ok ? 0 : 1;
}

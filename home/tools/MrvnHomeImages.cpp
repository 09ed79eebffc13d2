// Renders the home page images from their SVG sources at build time:
//   mrvn_home_images <source.svg> <target.png|target.gif> <size>
// PNG keeps transparency; GIF is written by the small encoder below, on white.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <vector>

namespace {

// Packs variable-width codes least significant bit first.
class BitWriter {
public:
    void Put(unsigned code, int width)
    {
        m_buffer |= static_cast<unsigned long>(code) << m_bits;
        m_bits += width;
        while (m_bits >= 8) {
            m_bytes.push_back(static_cast<char>(m_buffer & 0xFF));
            m_buffer >>= 8;
            m_bits -= 8;
        }
    }
    QByteArray Finish()
    {
        if (m_bits > 0)
            m_bytes.push_back(static_cast<char>(m_buffer & 0xFF));
        return m_bytes;
    }

private:
    QByteArray m_bytes;
    unsigned long m_buffer = 0;
    int m_bits = 0;
};

void PutWord(QByteArray& out, int value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// A GIF 89a with one 256-colour frame. The image data is written as literal
// codes of nine bits with a clear code before the table would grow: larger
// than LZW proper, but every decoder reads it and the images are small.
QByteArray EncodeGif(const QImage& source)
{
    QImage flat(source.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, source);
    }
    const QImage indexed = flat.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    QVector<QRgb> palette = indexed.colorTable();
    palette.resize(256, qRgb(255, 255, 255));

    QByteArray out("GIF89a");
    PutWord(out, indexed.width());
    PutWord(out, indexed.height());
    out.push_back(static_cast<char>(0xF7)); // global colour table of 256 entries
    out.push_back('\0');
    out.push_back('\0');
    for (QRgb colour : palette) {
        out.push_back(static_cast<char>(qRed(colour)));
        out.push_back(static_cast<char>(qGreen(colour)));
        out.push_back(static_cast<char>(qBlue(colour)));
    }
    out.push_back(',');
    PutWord(out, 0);
    PutWord(out, 0);
    PutWord(out, indexed.width());
    PutWord(out, indexed.height());
    out.push_back('\0');
    out.push_back('\x08'); // minimum code size

    constexpr unsigned kClear = 256;
    constexpr unsigned kEnd = 257;
    constexpr int kWidth = 9;
    constexpr int kRun = 250; // literals between clear codes
    BitWriter bits;
    int sinceClear = kRun;
    for (int y = 0; y < indexed.height(); ++y) {
        const uchar* line = indexed.constScanLine(y);
        for (int x = 0; x < indexed.width(); ++x) {
            if (sinceClear == kRun) {
                bits.Put(kClear, kWidth);
                sinceClear = 0;
            }
            bits.Put(line[x], kWidth);
            ++sinceClear;
        }
    }
    bits.Put(kEnd, kWidth);
    const QByteArray data = bits.Finish();
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const qsizetype length = std::min<qsizetype>(255, data.size() - at);
        out.push_back(static_cast<char>(length));
        out.append(data.mid(at, length));
    }
    out.push_back('\0');
    out.push_back(';');
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: mrvn_home_images <source.svg> <target.png|.gif> <size>\n");
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "not a readable SVG: %s\n", argv[1]);
        return 1;
    }
    const int side = QByteArray(argv[3]).toInt();
    QSize size = svg.defaultSize();
    size.scale(side, side, Qt::KeepAspectRatio);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
    }
    const QString target = QString::fromLocal8Bit(argv[2]);
    if (target.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive)) {
        QFile file(target);
        if (!file.open(QIODevice::WriteOnly) || file.write(EncodeGif(image)) < 0) {
            std::fprintf(stderr, "cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (!image.save(target, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

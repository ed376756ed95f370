/*
 * Turns path bytes into field text and back without loss. Each string is shown as UTF-8 or as
 * Latin-1, and that choice is kept as a property on the edit.
 */
#include "byte_text.h"

#include <QByteArray>
#include <QLineEdit>
#include <QVariant>

namespace zendra {
namespace {

// Name of the dynamic property that carries the Latin-1 choice from SetEditBytes to EditBytes.
constexpr char kShownAsLatin1[] = "zendraShownAsLatin1";

bool IsUtf8(std::string_view bytes) {
    const QByteArray raw = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    // Bytes count as UTF-8 only when decoding and re-encoding returns them exactly; invalid
    // sequences become U+FFFD and so fail the comparison.
    return QString::fromUtf8(raw).toUtf8() == raw;
}

}  // namespace

QString BytesText(std::string_view bytes, bool* latin1) {
    const bool asLatin1 = !IsUtf8(bytes);
    if (latin1) *latin1 = asLatin1;
    const auto size = qsizetype(bytes.size());
    return asLatin1 ? QString::fromLatin1(bytes.data(), size)
                    : QString::fromUtf8(bytes.data(), size);
}

void SetEditBytes(QLineEdit* edit, std::string_view bytes) {
    bool latin1 = false;
    edit->setText(BytesText(bytes, &latin1));
    edit->setProperty(kShownAsLatin1, latin1);
}

std::string EditBytes(const QLineEdit* edit) {
    return TextBytes(edit->text(), edit->property(kShownAsLatin1).toBool());
}

std::string TextBytes(const QString& text, bool latin1) {
    if (!latin1) return text.toUtf8().toStdString();
    std::string bytes;
    // A character up to U+00FF is the byte it came from; a typed one beyond that, say U+20AC,
    // becomes its three UTF-8 bytes.
    for (const char32_t c : text.toUcs4()) {
        if (c <= 0xFF) {
            bytes += static_cast<char>(c);
        } else {
            bytes += QString::fromUcs4(&c, 1).toUtf8().toStdString();
        }
    }
    return bytes;
}

}  // namespace zendra

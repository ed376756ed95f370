// Roots and folder names are bytes, and need not be UTF-8. This is the one place where such bytes
// become the text of a field and back, without loss: valid UTF-8 is shown as such; anything else
// one character per byte (Latin-1), noted on the edit, so that every character the user leaves
// alone goes back as the very byte it came from. A character typed beyond Latin-1 into such an
// edit goes back in UTF-8.
#pragma once

#include <QString>

#include <string>
#include <string_view>

class QLineEdit;

namespace zendra {

// The text that shows bytes; latin1 tells how it was made.
QString BytesText(std::string_view bytes, bool* latin1 = nullptr);
// The bytes a text stands for, latin1 telling how BytesText made it: exactly the bytes it was made
// from while it is unchanged.
std::string TextBytes(const QString& text, bool latin1);

// Shows bytes in an edit, and takes them back from it.
void SetEditBytes(QLineEdit* edit, std::string_view bytes);
std::string EditBytes(const QLineEdit* edit);

}  // namespace zendra

#include "app/QtText.h"

#include "core/TextCodec.h"

#include <QDir>
#include <QFile>

namespace torvane {

QString ToQString(std::string_view utf8)
{
    QString text(static_cast<qsizetype>(utf8.size()), Qt::Uninitialized);
    const std::size_t units = Utf8ToUtf16(utf8, reinterpret_cast<char16_t*>(text.data()));
    text.resize(static_cast<qsizetype>(units));
    return text;
}

std::string ToUtf8(const QString& text)
{
    return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                           static_cast<std::size_t>(text.size())));
}

std::string FileSystemName(const QString& fileName)
{
#ifdef Q_OS_WIN
    // core's file services take UTF-8 names and open them through the wide-character API; the
    // ANSI code page could not spell every name a user can pick.
    return fileName.toStdString();
#else
    return QFile::encodeName(fileName).toStdString();
#endif
}

std::string ShownFileName(const QString& fileName)
{
    return ToUtf8(QDir::toNativeSeparators(fileName));
}

} // namespace torvane

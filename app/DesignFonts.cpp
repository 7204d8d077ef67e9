/*
 * Registers installed look-alikes for three designed font families and builds fonts by designed
 * family and pixel height. InstallDesignFonts fills Qt's process-wide substitution table, so the
 * fonts that either DesignFont makes afterwards resolve missing families through it.
 */
#include "app/DesignFonts.h"

#include <QStringList>

namespace torvane {

void InstallDesignFonts()
{
    // The windows name the fonts they were designed with; where those are missing, the
    // metric-compatible Liberation fonts keep the designed text widths.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    QFont::insertSubstitutions(QStringLiteral("Courier New"),
                               {QStringLiteral("Liberation Mono"), QStringLiteral("Courier")});
    QFont::insertSubstitutions(QStringLiteral("Times New Roman"),
                               {QStringLiteral("Liberation Serif"), QStringLiteral("Times")});
}

QFont DesignFont(const char* family, int pixelHeight)
{
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixelHeight);
    return font;
}

QFont DesignFont(const DesignFontSpec& spec)
{
    // The family is taken with its explicit length, so it need not end in a NUL.
    QFont font(QString::fromLatin1(spec.family.data(), static_cast<qsizetype>(spec.family.size())));
    font.setPixelSize(spec.pixelHeight);
    font.setBold(spec.bold);
    font.setUnderline(spec.underline);
    // Qt falls back on the style hint when neither the family nor its substitutes are installed.
    switch (spec.kind) {
    case FontKind::Sans:
        font.setStyleHint(QFont::SansSerif);
        break;
    case FontKind::Serif:
        font.setStyleHint(QFont::Serif);
        break;
    case FontKind::Fixed:
        font.setStyleHint(QFont::TypeWriter);
        break;
    }
    return font;
}

} // namespace torvane

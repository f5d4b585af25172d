#pragma once
// Text of the schedule, the settings or the server where Qt reads HTML.
#include <QString>
#include <QTextDocument>  // Qt::mightBeRichText

// A tooltip that shows text as it is. Qt takes a tooltip that looks like
// HTML for HTML ("[<b>x</b>]" drawn bold, "<img src=x>" as an image): such a
// text is made HTML that says it, every blank and line break kept (a
// full-width blank stays one); any other stays as it is.
inline QString PlainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

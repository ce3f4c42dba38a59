#include "platform/richtext/rich_text_viewer.h"

#include "platform/runtime/runtime_error.h"
#include "platform/runtime/windows1252.h"

#include <QMimeData>
#include <QPalette>
#include <QPointer>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

#include <vector>

namespace vellumo {

namespace {

bool isParagraphEnd(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
}

// A text as a document gives back what setPlainText put in: every paragraph end (CR LF, CR, LF) and
// line break a "\n", no-break spaces plain ones.
QString asShownPlain(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar& c : text) {
        if (isParagraphEnd(c) || c == QChar::LineSeparator)
            c = u'\n';
        else if (c == QChar::Nbsp)
            c = u' ';
    }
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

// A line break the viewer puts before a picture (see keepPicturesOffTextLines), marked so that the text
// of the message never shows it.
constexpr int kPictureBreak = QTextFormat::UserProperty + 1;
// A picture at most this many pixels wide and high (an emoticon) stays in the line of the text before it.
constexpr double kInlinePictureSide = 64;

bool holdsNothing(const QString& field) {
    return field.trimmed().isEmpty();
}

} // namespace

QString RichTextViewer::DefaultCutNotice() {
    return QStringLiteral("[…] Ce message est trop long pour être affiché en entier : la suite n'est pas affichée.");
}

RichTextViewer::RichTextViewer(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    setDisplayMode(true);
}

QTextDocument* RichTextViewer::freshDocument() {
    const QTextDocument* shown = document();
    auto* fresh = new QTextDocument(this);
    fresh->setDefaultFont(shown->defaultFont());
    fresh->setDefaultTextOption(shown->defaultTextOption());
    fresh->setDocumentMargin(shown->documentMargin());
    fresh->setDefaultStyleSheet(shown->defaultStyleSheet());
    fresh->setUseDesignMetrics(shown->useDesignMetrics());
    fresh->setUndoRedoEnabled(false);
    return fresh;
}

void RichTextViewer::keepPicturesOffTextLines(QTextDocument& document) {
    // Qt's line breaking gives a line the height of a picture that came after its text but did not fit
    // and went on to the next line: a picture wider than what the view has left beside the text shows
    // a blank area as tall as itself, with the picture below it, out of sight. A picture larger than an
    // emoticon therefore starts a line of its own when something stands before it in its line.
    std::vector<int> breaks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        bool lineHasContent = false;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString text = fragment.text();
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (text[i] == QChar::LineSeparator) {
                    lineHasContent = false;
                    continue;
                }
                if (text[i] == QChar::ObjectReplacementCharacter && fragment.charFormat().isImageFormat()) {
                    const QTextImageFormat image = fragment.charFormat().toImageFormat();
                    if (lineHasContent && (image.width() > kInlinePictureSide || image.height() > kInlinePictureSide))
                        breaks.push_back(fragment.position() + static_cast<int>(i));
                }
                lineHasContent = true;
            }
        }
    }
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    for (auto it = breaks.rbegin(); it != breaks.rend(); ++it) {
        QTextCursor at(&document);
        at.setPosition(*it);
        QTextCharFormat mark = at.charFormat();
        mark.setProperty(kPictureBreak, true);
        at.insertText(QString(QChar::LineSeparator), mark);
    }
    document.setUndoRedoEnabled(undo);
}

void RichTextViewer::showDocument(QTextDocument* fresh, bool cut) {
    cut_ = cut;
    shownLength_ = 0;
    if (cut)
        shownLength_ = fresh->characterCount() - 1; // without the breaks below, as plainText() counts
    if (displayMode())
        keepPicturesOffTextLines(*fresh);
    if (cut) {
        QTextCursor end(fresh);
        end.movePosition(QTextCursor::End);
        QTextCharFormat noticeFormat;
        noticeFormat.setFontItalic(true);
        noticeFormat.setForeground(QColor(0x80, 0x80, 0x80));
        end.insertBlock(QTextBlockFormat(), noticeFormat);
        end.insertText(cutNotice_, noticeFormat);
    }
    const bool undo = !displayMode();
    // A document the view has not seen yet is laid out a step at a time as the event loop runs; one
    // filled under the view's eyes would be laid out whole before anything else happens.
    // The text control deletes only a document it made itself (the first one); the ones made here are
    // children of the view and would stay, one per message shown, each walked by every paint. The view
    // keeps one.
    const QPointer<QTextDocument> shown = document();
    setDocument(fresh);
    if (shown && shown != fresh && shown->parent() == this)
        delete shown.data();
    fresh->setUndoRedoEnabled(undo);
    moveCursor(QTextCursor::Start);
}

void RichTextViewer::loadRtf(QByteArrayView rtf) {
    if (!RtfReader::looksLikeRtf(rtf)) {
        loadPlainText(cp1252::decode(rtf));
        return;
    }
    QTextDocument* fresh = freshDocument();
    const RtfReader::Result result = RtfReader::read(rtf, *fresh, limits_);
    showDocument(fresh, result.cut);
}

void RichTextViewer::loadRtfText(const QString& field) {
    loadRtf(cp1252::encode(field));
}

void RichTextViewer::loadMessage(const QString& rtfField, const QString& text) {
    if (holdsNothing(rtfField))
        loadPlainText(text);
    else
        loadRtfText(rtfField);
}

QString RichTextViewer::plainTextOfMessage(const QString& rtfField, const QString& text) {
    if (holdsNothing(rtfField))
        return asShownPlain(text);
    return plainTextOf(cp1252::encode(rtfField));
}

void RichTextViewer::loadPlainText(const QString& text) {
    // The same bounds as a document read from RTF: characters, paragraphs, characters of a paragraph.
    qsizetype end = 0;
    qsizetype paragraphs = 1;
    qsizetype paragraph = 0;
    bool cut = false;
    for (; end < text.size(); ++end) {
        if (end + 1 > limits_.maxShownCharacters) {
            cut = true;
            break;
        }
        if (text[end] == u'\n' && end > 0 && text[end - 1] == u'\r')
            continue; // CR LF is one paragraph end
        if (isParagraphEnd(text[end])) {
            if (++paragraphs > limits_.maxParagraphs) {
                cut = true;
                break;
            }
            paragraph = 0;
        } else if (++paragraph > limits_.maxParagraphCharacters) {
            cut = true;
            break;
        }
    }
    QTextDocument* fresh = freshDocument();
    fresh->setPlainText(cut ? text.left(end) : text);
    showDocument(fresh, cut);
}

QString RichTextViewer::plainText() const {
    QString text = toPlainText();
    // The breaks put before pictures are the view's, not the message's. A document position is the
    // index of its character in the plain text.
    for (QTextBlock block = document()->lastBlock(); block.isValid(); block = block.previous()) {
        for (QTextBlock::iterator it = block.end(); it != block.begin();) {
            --it;
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().boolProperty(kPictureBreak))
                text.remove(fragment.position(), fragment.length());
        }
    }
    if (cut_)
        text.truncate(shownLength_);
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

QString RichTextViewer::plainTextOf(QByteArrayView data) {
    if (RtfReader::looksLikeRtf(data))
        return RtfReader::plainText(data);
    return asShownPlain(cp1252::decode(data));
}

QMimeData* RichTextViewer::createMimeDataFromSelection() const {
    QMimeData* data = QTextEdit::createMimeDataFromSelection();
    const QTextCursor selection = textCursor();
    if (!data || !data->hasText() || !selection.hasSelection())
        return data;
    // The text copied is the message's: the breaks put before pictures are left out (the selection's
    // text holds one character for each document position it covers).
    QString text = data->text();
    const int start = selection.selectionStart();
    const int end = selection.selectionEnd();
    if (text.size() != end - start)
        return data;
    for (QTextBlock block = document()->findBlock(end); block.isValid() && block.position() + block.length() > start;
         block = block.previous()) {
        for (QTextBlock::iterator it = block.end(); it != block.begin();) {
            --it;
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().boolProperty(kPictureBreak))
                continue;
            for (int p = fragment.position() + fragment.length() - 1; p >= fragment.position(); --p) {
                if (p >= start && p < end)
                    text.remove(p - start, 1);
            }
        }
    }
    data->setText(text);
    return data;
}

void RichTextViewer::clipboardCommand(int command) {
    switch (command) {
    case 1:
        cut();
        break;
    case 2:
        copy();
        break;
    case 3:
        paste();
        break;
    default:
        raiseStandard(err::BadArgument, QStringLiteral("RichTextViewer"));
    }
}

void RichTextViewer::setDisplayMode(bool display) {
    setReadOnly(display);
    setUndoRedoEnabled(!display);
    setAcceptDrops(!display);
    setTextInteractionFlags(display ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                    : Qt::TextEditorInteraction);
}

void RichTextViewer::setBackColor(const QColor& colour) {
    QPalette p = palette();
    p.setColor(QPalette::Base, colour);
    setPalette(p);
}

QColor RichTextViewer::backColor() const {
    return palette().color(QPalette::Base);
}

QVariant RichTextViewer::loadResource(int, const QUrl&) {
    // Everything the content shows is already in the document's resources. An empty value, not a null
    // one: on a null one the document would go and read a file of that name itself.
    return QVariant(QByteArray());
}

} // namespace vellumo

#include "runtime/TNXItemDescription.h"

#include "platform/debug.h"
#include "runtime/TNXURLFunctions.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>

namespace {

constexpr const char* kLinkScheme = "tnxlink";

bool decoration(QChar c) {
  switch (c.unicode()) {
    case '"': case '(': case ')': case '[': case ']': case '{': case '}': case '.': case ':':
      return true;
    default:
      return false;
  }
}

bool looks_like_link(const QString& word) {
  const QString lower = word.toLower();
  return lower.contains("http://") || lower.contains("ftp://") || lower.contains("mailto:") || lower.contains('@');
}

}  // namespace

std::vector<TNXLinkRange> TNXFindLinks(const QString& full_line) {
  QString line = full_line.left(TTNXItemDescription::kMaxLineLength);
  if (line.endsWith("\r\n")) line.chop(2);
  else if (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
  std::vector<TNXLinkRange> links;
  int offset = 0;
  int word_start = 0;
  auto take = [&](int end) {
    const QString word = line.mid(word_start, end - word_start);
    const int n = static_cast<int>(word.size());
    if (n > 0 && looks_like_link(word)) {
      const int lead = (decoration(word[0]) ? 1 : 0) + (n > 1 && decoration(word[1]) ? 1 : 0);
      const int trail = (decoration(word[n - 1]) ? 1 : 0) + (n > 1 && decoration(word[n - 2]) ? 1 : 0);
      const int length = n - lead - trail;
      if (length > 0) links.push_back({offset + lead, length});
    }
    offset += n + 1;
  };
  for (int i = 0; i < line.size(); ++i) {
    if (line[i] == ' ') {
      take(i);
      word_start = i + 1;
    }
  }
  if (word_start < line.size()) take(static_cast<int>(line.size()));
  return links;
}

TTNXItemDescription::TTNXItemDescription(QWidget* parent) : QTextBrowser(parent) {
  setObjectName("TnxDescription");
  setReadOnly(true);
  setLineWrapMode(QTextEdit::WidgetWidth);
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setFrameShape(QFrame::StyledPanel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // ScrollBars none; hosts that want them set them
  // anchorClicked comes on the left button's release over a link only.
  connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
    if (url.scheme() != kLinkScheme) return;
    bool ok = false;
    const int index = url.path().toInt(&ok);
    if (ok) LinkClicked(index);
  });
}

void TTNXItemDescription::SetText(const std::string& text) {
  text_ = text;
  clear();
  setCurrentCharFormat(QTextCharFormat());
  setPlainText(QString::fromStdString(text));
  HightlightURLs();
  QTextCursor c(document());
  c.setPosition(0);
  setTextCursor(c);
}

void TTNXItemDescription::HightlightURLs() {
  links_.clear();
  QTextCharFormat link;
  link.setAnchor(true);
  link.setFontUnderline(true);
  link.setForeground(palette().color(QPalette::Link));
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    const QString line = block.text();
    for (const TNXLinkRange& range : TNXFindLinks(line)) {
      QTextCursor c(document());
      c.setPosition(block.position() + range.start);
      c.setPosition(block.position() + range.start + range.length, QTextCursor::KeepAnchor);
      link.setAnchorHref(QString("%1:%2").arg(kLinkScheme).arg(links_.size()));
      links_.push_back(line.mid(range.start, range.length).toStdString());
      c.mergeCharFormat(link);
    }
  }
}

void TTNXItemDescription::LinkClicked(int index) {
  if (index < 0 || index >= static_cast<int>(links_.size())) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ExecuteURL(this, links_[index]);
  QApplication::restoreOverrideCursor();
}

void TTNXItemDescription::changeEvent(QEvent* event) {
  QTextBrowser::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    document()->setDefaultFont(font());
    platform::debug_output("TNXDesc: Default font is now " + font().family().toStdString());
  }
}

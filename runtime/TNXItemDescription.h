// A read-only view of a description in which every word that looks like a link is marked and
// opens on a click.
#pragma once

#include <QTextBrowser>

#include <string>
#include <vector>

struct TNXLinkRange {
  int start = 0;   // characters from the start of the line
  int length = 0;
  bool operator==(const TNXLinkRange&) const = default;
};

// The link ranges of one line (at most its first 4100 characters): words split at blanks; a
// word is a link when it holds "http://", "ftp://", "mailto:" or "@"; up to two decorating
// characters ("()[]{}.:" and the double quote) are left out at each end.
[[nodiscard]] std::vector<TNXLinkRange> TNXFindLinks(const QString& line);

class TTNXItemDescription : public QTextBrowser {
  Q_OBJECT

 public:
  static constexpr int kMaxLineLength = 4100;

  explicit TTNXItemDescription(QWidget* parent = nullptr);

  [[nodiscard]] const std::string& Text() const { return text_; }
  void SetText(const std::string& text);

  // The marked links in document order, as the texts a click opens.
  [[nodiscard]] const std::vector<std::string>& Links() const { return links_; }
  // What a left-button release on link `index` does.
  void LinkClicked(int index);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void HightlightURLs();

  std::string text_;
  std::vector<std::string> links_;
};

// The print preview of what PRINT would print now: the driver modes laid out
// by the page renderer as for the printer, the PCL modes as the PCL printer
// would put the writer's stream on paper. Only the page on screen is drawn,
// so the preview opens at once however long the day is.
#pragma once
#include <QImage>
#include <QString>
#include <QWidget>
#include <list>
#include <string>
#include <utility>

#include "print/page_recorder.h"

class QPrinter;

namespace pm {
class JobPreview;
}

// Shows `preview` modally on the paper of `driver` (the current driver
// printer; Letter without one) in the driver modes, on Letter or Legal in
// the PCL modes; its title names `printer` (the one PRINT uses) and the
// paper. Its Print button does not print here: it closes the preview and
// returns true, so the caller runs PRINT itself and the result is PRINT's.
// It has no control of its own for the paper, the orientation or the
// printer, as PRINT would not follow them. "Save PDF..." writes what is
// shown into a PDF file, proposed as "Pacemark <race date>.pdf" in the
// user's documents folder.
bool RunPrintPreview(const pm::JobPreview& preview, const QPrinter* driver, const QString& printer,
                     const QString& race_date, QWidget* parent);
// The preview's title: "Print Preview - <printer>, <paper>".
QString PreviewTitle(const pm::JobPreview& preview, const QPrinter& shown_on, const QString& printer);

// The preview printer's paper and resolution, and drawing the whole job on a
// printer (the PDF of "Save PDF..."; a failure's text goes to `failure`, the
// first one only).
void SetUpPreviewPrinter(QPrinter& printer, const pm::JobPreview& preview, const QPrinter* driver);
void PaintPreview(const pm::JobPreview& preview, QPrinter* printer, std::string& failure);

// The pages of a preview, one at a time, fitted to the widget and scaled by
// the zoom. The driver modes' pages are laid out once without painting (the
// page count); a page is painted when it is shown, and the last few painted
// are kept for turning back.
class PreviewPages : public QWidget {
  Q_OBJECT
 public:
  // `printer` is set up by SetUpPreviewPrinter and outlives the widget. A
  // layout failure's text goes to `failure`.
  PreviewPages(const pm::JobPreview& preview, QPrinter& printer, std::string& failure, QWidget* parent = nullptr);

  int pageCount() const;
  int currentPage() const { return current_; }  // from 1
  void setCurrentPage(int page);
  // The whole page in the widget's height.
  void fitInView();
  void zoomIn();
  void zoomOut();
  // The text drawn on `page` (from 1), a line per text; the PCL modes' in
  // the sheet's order.
  QString pageText(int page) const;
  // Page `page` (from 1) as it is shown, `scale` pixels to a unit of the
  // paper (device pixels in the driver modes).
  QImage pageImage(int page, double scale) const { return Render(page, scale); }

 signals:
  void pageChanged(int page);

 protected:
  void paintEvent(QPaintEvent* event) override;
  QSize sizeHint() const override { return {600, 780}; }

 private:
  QImage Render(int page, double scale) const;
  QSizeF PaperSize() const;  // in the units the page is drawn in

  const pm::JobPreview& preview_;
  QPrinter& printer_;
  pm::RecordedPages pages_;
  int current_ = 1;
  double zoom_ = 1.0;
  // The pages painted last, at the scale they were painted at, newest first.
  mutable std::list<std::pair<std::pair<int, double>, QImage>> cache_;
};

/*
 * Gives marked list widgets and the up-down control their own descriptions for assistive
 * technology, through a factory registered with Qt. The factory answers for those two kinds of
 * object and returns null for the rest. A list's interface creates item interfaces on demand and
 * keeps their ids by row; an item holds only the list and a row number, and reads its text and
 * state from the list at each question. Marking a list also connects its model's signals, so
 * changed check marks are announced and interfaces of vanished rows are dropped.
 */
#include "ui/accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QListWidget>
#include <QPointer>
#include <QVariant>
#include <QWindow>

#include <map>
#include <memory>

#include "ui/up_down.h"

namespace {

// Set by MakeCheckListAccessible and read by Describe; a list without it keeps Qt's own
// description.
constexpr const char* kCheckListProperty = "pmCheckList";

// One item of a check list: a check box named by the item's text. Read live
// from the list by its row, so it is never stale while the row exists.
class CheckItem : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  CheckItem(QListWidget* list, int row) : list_(list), row_(row) {}

  // An item stands for a row, not for one entry: with five rows, removing row 1 makes only the
  // interface of row 4 invalid, while that of row 1 now reads the entry that moved up.
  bool isValid() const override { return list_ && row_ < list_->count(); }
  // A list entry is no QObject, so there is none to give; the interface is found by its registered
  // id instead.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  QString text(QAccessible::Text t) const override {
    QListWidgetItem* it = item();
    if (!it) return {};
    // A filler item has no text; it is still a place with a check box.
    if (t == QAccessible::Name)
      return it->text().isEmpty() ? QCoreApplication::translate("CheckList", "empty") : it->text();
    if (t == QAccessible::Description) return it->toolTip();
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    QListWidgetItem* it = item();
    if (!it) return {};
    // The rectangle is in viewport coordinates, so it is mapped through the viewport and not the
    // list, whose frame would shift it.
    const QRect r = list_->visualItemRect(it);
    return QRect(list_->viewport()->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::Role role() const override { return QAccessible::CheckBox; }
  QAccessible::State state() const override {
    QAccessible::State s;
    QListWidgetItem* it = item();
    if (!it) {
      s.invalid = true;
      return s;
    }
    s.checkable = (it->flags() & Qt::ItemIsUserCheckable) != 0;
    s.checked = it->checkState() == Qt::Checked;
    s.selectable = (it->flags() & Qt::ItemIsSelectable) != 0;
    s.selected = it->isSelected();
    s.focusable = true;
    s.focused = list_->hasFocus() && list_->currentItem() == it;
    s.disabled = !(it->flags() & Qt::ItemIsEnabled);
    const QRect r = list_->visualItemRect(it);
    s.invisible = !list_->isVisible() || !list_->viewport()->rect().intersects(r);
    s.offscreen = s.invisible;
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // The cast matters: the result travels as void*, and the second base lies at another address
    // than the object's start.
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }

  // Toggle turns the mark over, as Space does; press selects the item and
  // so shows its report, as a click does.
  QStringList actionNames() const override { return {toggleAction(), pressAction()}; }
  void doAction(const QString& name) override {
    QListWidgetItem* it = item();
    if (!it) return;
    // A partially checked item becomes checked. The change reaches readers through the model's
    // dataChanged signal, so nothing is announced here.
    if (name == toggleAction() && (it->flags() & Qt::ItemIsUserCheckable))
      it->setCheckState(it->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    else if (name == pressAction())
      list_->setCurrentItem(it);
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    if (name == toggleAction()) return {QStringLiteral("Space")};
    return {};
  }

  int row() const { return row_; }

 private:
  // Null once the list is destroyed or the row is gone, so callers test it before reading.
  QListWidgetItem* item() const { return isValid() ? list_->item(row_) : nullptr; }

  QPointer<QListWidget> list_;
  int row_;
};

// The list: its children are its items, not its viewport and scroll bars.
class CheckList : public QAccessibleWidget {
 public:
  explicit CheckList(QListWidget* list) : QAccessibleWidget(list, QAccessible::List) {}
  ~CheckList() override {
    // Registered interfaces belong to Qt's cache, so they are deleted through it by id.
    for (const auto& [row, id] : items_) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return list()->count(); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= list()->count()) return nullptr;
    auto found = items_.find(index);
    if (found != items_.end()) return QAccessible::accessibleInterface(found->second);
    // Registering hands the new item to Qt's cache, and the stored id makes later calls for this
    // row return the same interface.
    auto* item = new CheckItem(list(), index);
    items_[index] = QAccessible::registerAccessibleInterface(item);
    return item;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (const auto* item = dynamic_cast<const CheckItem*>(child); item && item->isValid()) return item->row();
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    // Readers ask in screen coordinates, while indexAt expects those of the viewport. A point on
    // no item gives an invalid index and so null.
    const QPoint at = list()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = list()->indexAt(at);
    return index.isValid() ? child(index.row()) : nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    const int row = list()->currentRow();
    return list()->hasFocus() && row >= 0 ? child(row) : nullptr;
  }

  // Rows past the end are gone: their items go with them.
  void Prune() {
    // With rows 0, 3 and 5 cached and four rows left, only 5 goes; the lower ones read live and
    // stay usable.
    for (auto it = items_.lower_bound(list()->count()); it != items_.end();) {
      QAccessible::deleteAccessibleInterface(it->second);
      it = items_.erase(it);
    }
  }

 private:
  QListWidget* list() const { return static_cast<QListWidget*>(widget()); }
  // Row to interface id; mutable because the const child() fills it on demand.
  mutable std::map<int, QAccessible::Id> items_;
};

// The up-down arrows: a spin button whose value is the position.
class UpDown : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit UpDown(TUpDown* w) : QAccessibleWidget(w, QAccessible::SpinBox) {
    addControllingSignal(QStringLiteral("clicked(bool)"));
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    // The base still answers for the other interfaces, among them the one that offers the actions.
    return QAccessibleWidget::interface_cast(type);
  }
  QStringList actionNames() const override {
    return QAccessibleWidget::actionNames() << increaseAction() << decreaseAction();
  }
  void doAction(const QString& name) override {
    if (name == increaseAction())
      upDown()->stepUp();
    else if (name == decreaseAction())
      upDown()->stepDown();
    else
      QAccessibleWidget::doAction(name);
  }
  QVariant currentValue() const override { return upDown()->position(); }
  void setCurrentValue(const QVariant& value) override {
    // Step by step, as the arrows would: each step is a click.
    const int want = value.toInt();
    // The number of positions bounds the loop, so it ends even if the wanted value is never met.
    // With bounds 1 and 7 it takes at most seven turns, and the longest move needs six.
    const int span = upDown()->maximum() - upDown()->minimum() + 1;
    for (int i = 0; i < span && upDown()->position() != want; ++i)
      want > upDown()->position() ? upDown()->stepUp() : upDown()->stepDown();
  }
  QVariant maximumValue() const override { return upDown()->maximum(); }
  QVariant minimumValue() const override { return upDown()->minimum(); }
  QVariant minimumStepSize() const override { return 1; }

 private:
  TUpDown* upDown() const { return static_cast<TUpDown*>(widget()); }
};

QAccessibleInterface* Describe(const QString&, QObject* object) {
  if (auto* up_down = qobject_cast<TUpDown*>(object)) return new UpDown(up_down);
  if (auto* list = qobject_cast<QListWidget*>(object); list && list->property(kCheckListProperty).toBool())
    return new CheckList(list);
  return nullptr;
}

}  // namespace

void InstallAccessibleControls() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(Describe);
}

void MakeCheckListAccessible(QListWidget* list) {
  InstallAccessibleControls();
  // The mark must be set before the query below, because Describe reads it when Qt asks for an
  // interface.
  list->setProperty(kCheckListProperty, true);
  // With a reader already listening, the toolkit may have described the
  // list as it was made, before it was marked: that description goes, and
  // the next question meets ours.
  if (QAccessible::isActive())
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(list);
        made && !dynamic_cast<CheckList*>(made))
      QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
  // The readers hear of a mark turned over, and of rows that are gone.
  QObject::connect(list->model(), &QAbstractItemModel::dataChanged, list,
                   [list](const QModelIndex& top, const QModelIndex& bottom, const QList<int>& roles) {
                     // An empty role list means that anything may have changed, so it counts as a
                     // change of the mark.
                     if (!QAccessible::isActive() || (!roles.isEmpty() && !roles.contains(Qt::CheckStateRole))) return;
                     QAccessible::State checked;
                     // This bit says which state changed, not its new value; a reader asks the
                     // item for that.
                     checked.checked = true;
                     for (int row = top.row(); row <= bottom.row(); ++row) {
                       QAccessibleStateChangeEvent event(list, checked);
                       // The event names the list and a child index, which must match the row
                       // numbering of CheckList::child.
                       event.setChild(row);
                       QAccessible::updateAccessibility(&event);
                     }
                   });
  const auto prune = [list] {
    if (!QAccessible::isActive()) return;
    if (auto* self = dynamic_cast<CheckList*>(QAccessible::queryAccessibleInterface(list))) self->Prune();
  };
  // This signal comes after the removal, so Prune already sees the new count; an earlier one would
  // leave the vanished rows cached.
  QObject::connect(list->model(), &QAbstractItemModel::rowsRemoved, list, prune);
  QObject::connect(list->model(), &QAbstractItemModel::modelReset, list, prune);
}

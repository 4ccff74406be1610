#pragma once
// The base of every menu screen and dialog: fills the view, catches the
// mouse, draws an optional dark backdrop, and holds one content control that
// it scales into the safe area. It talks to the application only through
// its `action` signal.
#include <any>
#include <optional>
#include <string>

#include "engine/ui/control.h"
#include "game/ui/ui_layout.h"

namespace velk {

class FlowScreen : public Control {
public:
    static constexpr double WIDE_ASPECT = 1.45;

    FlowScreen();

    Signal<const std::string&, const std::any&> action;

    // Frees the previous content at the end of the frame and adds c.
    Control* set_content(std::unique_ptr<Control> c);
    template <class T>
    T* set_content(std::unique_ptr<T> c) {
        return static_cast<T*>(set_content(std::unique_ptr<Control>(std::move(c))));
    }
    Control* content() const { return _content.get(); }

    // Lays the content out: sets `wide`, runs _on_layout, fits the content.
    void refit();
    // Gives the keyboard focus to default_focus when it can take it.
    void focus_default();
    virtual bool on_back() { return false; }

    void set_bg_alpha(double a);
    double bg_alpha() const { return _bg_alpha; }

    std::optional<UILayout::Insets> insets_override;
    double max_scale = 1.25;
    double fit_scale = 1.0;
    WeakRef<Control> default_focus;
    bool wide = true;

protected:
    // Creates the content; runs once, at the first entry into the tree.
    virtual void _build() {}
    // Rearranges for the current `wide`.
    virtual void _on_layout() {}
    void _draw(Canvas& canvas) override;
    void _notification(ControlNote what) override;
    void _enter_tree() override;

private:
    void schedule_refit();
    WeakRef<Control> _content;
    double _bg_alpha = 0.0;
    bool _built = false;
    bool _refit_pending = false;
};

}  // namespace velk

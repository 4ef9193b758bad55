#include "ui/menu_mnemonics_gtk.h"

#include <algorithm>

namespace qv {

namespace {

// The characters of a UTF-8 label.
std::vector<gunichar> characters(const std::string& text)
{
    std::vector<gunichar> out;
    if (!g_utf8_validate(text.c_str(), static_cast<gssize>(text.size()), nullptr))
        return out;
    for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p))
        out.push_back(g_utf8_get_char(p));
    return out;
}

// The label of a menu item that holds one, or nullptr.
GtkWidget* item_label(GtkWidget* item)
{
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(item));
    return child && GTK_IS_LABEL(child) ? child : nullptr;
}

// `text` with an underscore before character `at` and its own underscores
// doubled, as gtk_label_set_text_with_mnemonic reads it.
std::string with_mnemonic(const std::string& text, int at)
{
    std::string out;
    int index = 0;
    for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p), ++index) {
        if (index == at)
            out += '_';
        if (*p == '_')
            out += '_';
        out.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
    }
    return out;
}

}  // namespace

namespace {

// A letter a label may underline: where it stands, and the letter without case.
struct Candidate {
    int position;
    gunichar letter;
};

// The letters of a label in the order it prefers them: those that begin a
// word, then the others; each letter once.
std::vector<Candidate> candidates(const std::string& label)
{
    const std::vector<gunichar> chars = characters(label);
    std::vector<Candidate> out;
    auto add = [&](std::size_t i) {
        const gunichar letter = g_unichar_tolower(chars[i]);
        for (const Candidate& c : out)
            if (c.letter == letter)
                return;
        out.push_back({static_cast<int>(i), letter});
    };
    for (std::size_t i = 0; i < chars.size(); ++i)
        if (g_unichar_isalnum(chars[i]) && (i == 0 || !g_unichar_isalnum(chars[i - 1])))
            add(i);
    for (std::size_t i = 0; i < chars.size(); ++i)
        if (g_unichar_isalnum(chars[i]))
            add(i);
    return out;
}

// The letters handed out so far: which label holds each, which each label holds.
class LetterAssignment {
public:
    explicit LetterAssignment(const std::vector<std::string>& labels)
    {
        for (const std::string& l : labels)
            choices_.push_back(candidates(l));
        chosen_.assign(labels.size(), -1);
    }

    // A label takes its most preferred free letter. With none free, an
    // earlier label that can move to another free letter gives up its own
    // (along a chain of such moves); otherwise it goes without.
    void assign(std::size_t label)
    {
        const std::vector<Candidate>& mine = choices_[label];
        for (std::size_t c = 0; c < mine.size(); ++c)
            if (holder(mine[c].letter) < 0) {
                chosen_[label] = static_cast<int>(c);
                return;
            }
        std::vector<gunichar> visited;
        take_over(label, visited);
    }

    std::vector<int> positions() const
    {
        std::vector<int> out;
        for (std::size_t i = 0; i < chosen_.size(); ++i)
            out.push_back(
                chosen_[i] < 0 ? -1 : choices_[i][static_cast<std::size_t>(chosen_[i])].position);
        return out;
    }

private:
    int holder(gunichar letter) const
    {
        for (std::size_t i = 0; i < chosen_.size(); ++i)
            if (chosen_[i] >= 0 &&
                choices_[i][static_cast<std::size_t>(chosen_[i])].letter == letter)
                return static_cast<int>(i);
        return -1;
    }

    bool take_over(std::size_t label, std::vector<gunichar>& visited)
    {
        const std::vector<Candidate>& mine = choices_[label];
        for (std::size_t c = 0; c < mine.size(); ++c) {
            const gunichar letter = mine[c].letter;
            if (std::find(visited.begin(), visited.end(), letter) != visited.end())
                continue;
            visited.push_back(letter);
            const int other = holder(letter);
            if (other < 0 || take_over(static_cast<std::size_t>(other), visited)) {
                chosen_[label] = static_cast<int>(c);
                return true;
            }
        }
        return false;
    }

    std::vector<std::vector<Candidate>> choices_;
    std::vector<int> chosen_;  // index into choices_, -1 for none
};

}  // namespace

std::vector<int> mnemonic_positions(const std::vector<std::string>& labels)
{
    LetterAssignment letters(labels);
    for (std::size_t i = 0; i < labels.size(); ++i)
        letters.assign(i);
    return letters.positions();
}

void give_mnemonics(GtkWidget* shell)
{
    if (!shell || !GTK_IS_MENU_SHELL(shell))
        return;
    std::vector<GtkWidget*> labels;
    std::vector<std::string> texts;
    GList* items = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* i = items; i; i = i->next) {
        GtkWidget* item = GTK_WIDGET(i->data);
        if (!GTK_IS_MENU_ITEM(item))
            continue;
        if (GtkWidget* label = item_label(item)) {
            labels.push_back(label);
            texts.emplace_back(gtk_label_get_text(GTK_LABEL(label)));
        }
        give_mnemonics(gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)));
    }
    g_list_free(items);
    const std::vector<int> at = mnemonic_positions(texts);
    for (std::size_t i = 0; i < labels.size(); ++i)
        gtk_label_set_text_with_mnemonic(GTK_LABEL(labels[i]),
                                         with_mnemonic(texts[i], at[i]).c_str());
}

}  // namespace qv

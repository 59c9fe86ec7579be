// The library's values in the words of messages.def.
#include "reports.h"

#include <stdexcept>

#include "cli/messages.h"

namespace {

Argument outfit_number(Outfit outfit) {
    return Argument::number(static_cast<std::size_t>(number_of(outfit)));
}

}  // namespace

std::string warning_text(const MergeWarning& warning) {
    const Argument name = Argument::from_file(warning.name);
    switch (warning.kind) {
        case MergeWarning::Kind::shape_settings:
            return message_text(Message::shape_settings, {name, outfit_number(warning.outfit)});
        case MergeWarning::Kind::shape_settings_of_neither:
            return message_text(Message::shape_settings_of_neither, {name});
        case MergeWarning::Kind::slider_settings:
            return message_text(Message::slider_settings, {name, outfit_number(warning.outfit)});
        case MergeWarning::Kind::slider_settings_of_neither:
            return message_text(Message::slider_settings_of_neither, {name});
        case MergeWarning::Kind::target_of_both:
            return message_text(Message::target_of_both,
                                {name, Argument::from_file(warning.target)});
        case MergeWarning::Kind::data_name_differs:
            return message_text(Message::data_name_differs, {name});
    }
    throw std::logic_error("a warning of no kind");
}

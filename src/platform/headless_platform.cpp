/*
 * A scripted variant of the headless machine. Presents and event intakes are forwarded to the
 * ReplaySource so the script advances with the frames. Sound channels are chosen by the
 * ChannelModel against the virtual clock.
 */
#include "platform/headless_platform.h"

namespace zo {

HeadlessPlatform::HeadlessPlatform(std::string folder, InputScript script)
    : folder_(std::move(folder)), input_(std::move(script)) {}

void HeadlessPlatform::OpenDisplay(const DisplayRequest& request) { display_ = request; }

void HeadlessPlatform::CloseDisplay() {}

void HeadlessPlatform::Show(const Picture& /*picture*/, bool /*waitForVerticalBlank*/) {
  ++presents_;
  input_.Presented();
}

void HeadlessPlatform::TakeEvents(std::vector<InputEvent>& out) {
  out.insert(out.end(), pending_.begin(), pending_.end());
  pending_.clear();
  // Queued messages come first, then whatever the script adds for this query.
  input_.Intake(out);
}

}  // namespace zo

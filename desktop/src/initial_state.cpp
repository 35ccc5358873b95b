#include "initial_state.hpp"

#include "token_store/platform.hpp"
#include "vpn/windows/tunnel_controller.hpp"

namespace orvane {

std::shared_ptr<commands::AppState> initial_app_state() {
  return std::make_shared<commands::AppState>(std::make_unique<vpn::TunnelController>(),
                                              commands::token_store::platform_store(),
                                              commands::token_store::platform_token_calls());
}

}  // namespace orvane

#pragma once
// Inside the network layer only: the Asio types behind NetContext.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>

#include "engine/net/net_context.h"

namespace velk::net {

struct NetContext::Impl {
    boost::asio::io_context io;
    boost::asio::ssl::context tls{boost::asio::ssl::context::tls_client};
};

}  // namespace velk::net

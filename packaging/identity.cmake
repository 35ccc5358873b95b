# The application's identity, written once: the executable's embedded configuration, its Windows
# version block, the credential store's schema and both installers are configured from it.
set(ORVANE_VERSION 0.1.0)
set(ORVANE_PRODUCT_NAME "Orvane VPN")
set(ORVANE_IDENTIFIER "dar.udarurizi.vorerer")
set(ORVANE_PACKAGE_NAME "orvane-vpn-desktop")
set(ORVANE_DESCRIPTION "Orvane VPN - Fast. Secure. Worldwide. Native Desktop Client")
set(ORVANE_COMPANY "vudoruruv")
set(ORVANE_MAINTAINER "Orvane VPN team <team@orvane.example>")
set(ORVANE_COPYRIGHT_YEAR 2026)
set(ORVANE_COPYRIGHT "Copyright (C) ${ORVANE_COPYRIGHT_YEAR} ${ORVANE_COMPANY}")

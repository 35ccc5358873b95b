# The application's identity as both installers present it. The executable carries the same
# values in its embedded configuration and its Windows version block.
set(ORVANE_PRODUCT_NAME "Orvane VPN")
set(ORVANE_IDENTIFIER "dar.udarurizi.vorerer")
set(ORVANE_PACKAGE_NAME "orvane-vpn-desktop")
set(ORVANE_DESCRIPTION "Orvane VPN - Fast. Secure. Worldwide. Native Desktop Client")
set(ORVANE_COMPANY "vudoruruv")
set(ORVANE_MAINTAINER "Orvane VPN team <team@orvane.example>")
set(ORVANE_COPYRIGHT "Copyright (C) 2026 vudoruruv")

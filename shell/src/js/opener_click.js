// Links that ask for a new window open with the desktop's default handler instead: a click inside
// the body is traced to the first anchor around it, and only that anchor decides. The window
// itself never leaves the application's page: a person's click on a link to another origin opens
// that address outside too, and window.open hands its address to the opener.
(() => {
  "use strict";
  const schemes = ["http://", "https://", "mailto:", "tel:"];
  const sameWindow = ["", "_self", "_top", "_parent"];

  const open = (address) =>
    window.SHELL_GLOBAL.invoke("opener.open_url", { url: address }).catch((reason) => {
      console.warn("the link was not opened:", reason);
    });

  const leavesThePage = (address) => {
    try {
      return new URL(address).origin !== location.origin;
    } catch {
      return false;
    }
  };

  const onClick = (event) => {
    let element = event.target;
    while (element && element.nodeType !== Node.ELEMENT_NODE) element = element.parentNode;
    while (element && element.localName !== "a") element = element.parentElement;
    if (!element) return;
    const address = element.href;
    if (typeof address !== "string" || address === "") return;
    if (!schemes.some((scheme) => address.startsWith(scheme))) return;
    if (element.target === "_blank") {
      event.preventDefault();
      open(address);
      return;
    }
    // Only a person's click; the window would not go there anyway.
    if (event.isTrusted && sameWindow.includes(element.target) && leavesThePage(address)) {
      event.preventDefault();
      open(address);
    }
  };

  // The web view cannot tell which frame asked for a window, so it opens none; this is the app's
  // own top document asking.
  window.open = (url) => {
    if (url !== undefined && url !== "") open(new URL(String(url), location.href).href);
    return null;
  };

  const attach = () => document.body.addEventListener("click", onClick);
  if (document.readyState === "interactive" || document.readyState === "complete") attach();
  else document.addEventListener("DOMContentLoaded", attach, { once: true });
})();

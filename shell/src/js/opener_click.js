// Links and forms that ask for a new window open with the desktop's default handler instead: a
// click inside the body is traced to the first anchor around it, and only that anchor decides; a
// middle click on a link asks for a new window whatever its target. The window itself never
// leaves the application's page: a person's click on a link to another origin opens that address
// outside too, and window.open hands its address to the opener.
(() => {
  "use strict";
  const schemes = ["http://", "https://", "mailto:", "tel:"];
  const sameWindow = ["", "_self", "_top", "_parent"];
  const middleButton = 1;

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

  // Any other target names a window, unless a frame of the page has that name.
  const asksForNewWindow = (target) =>
    !sameWindow.includes(target) &&
    ![...document.querySelectorAll("iframe, frame")].some((frame) => frame.name === target);

  const linkOf = (event) => {
    let element = event.target;
    while (element && element.nodeType !== Node.ELEMENT_NODE) element = element.parentNode;
    while (element && element.localName !== "a") element = element.parentElement;
    if (!element) return null;
    const address = element.href;
    if (typeof address !== "string" || !schemes.some((scheme) => address.startsWith(scheme))) {
      return null;
    }
    return element;
  };

  const onClick = (event) => {
    const link = linkOf(event);
    if (!link) return;
    const newWindow = asksForNewWindow(link.target);
    // Only a person's click; the window would not go there anyway.
    const leaves = event.isTrusted && sameWindow.includes(link.target) && leavesThePage(link.href);
    if (!newWindow && !leaves) return;
    event.preventDefault();
    open(link.href);
  };

  const onAuxClick = (event) => {
    const link = event.button === middleButton ? linkOf(event) : null;
    if (!link) return;
    event.preventDefault();
    open(link.href);
  };

  // A form sent to a new window opens the address a GET form would load; a form of any other
  // method has no address to open, and is not sent.
  const onSubmit = (event) => {
    const form = event.target;
    if (!(form instanceof HTMLFormElement)) return;
    const submitter = event.submitter;
    const own = (attribute) => submitter?.hasAttribute(attribute) === true;
    if (!asksForNewWindow(own("formtarget") ? submitter.formTarget : form.target)) return;
    event.preventDefault();
    const method = own("formmethod") ? submitter.formMethod : form.method;
    if (method !== "get") return;
    const address = new URL(own("formaction") ? submitter.formAction : form.action);
    address.search = new URLSearchParams(new FormData(form, submitter ?? null)).toString();
    if (schemes.some((scheme) => address.href.startsWith(scheme))) open(address.href);
  };

  // The web view cannot tell which frame asked for a window, so it opens none; this is the app's
  // own top document asking.
  window.open = (url) => {
    if (url !== undefined && url !== "") open(new URL(String(url), location.href).href);
    return null;
  };

  const attach = () => {
    document.body.addEventListener("click", onClick);
    document.body.addEventListener("auxclick", onAuxClick);
    document.body.addEventListener("submit", onSubmit);
  };
  if (document.readyState === "interactive" || document.readyState === "complete") attach();
  else document.addEventListener("DOMContentLoaded", attach, { once: true });
})();

// The sample page: what native code calls, and small helpers the host script uses to act as
// the user would. Everything the page receives is kept in app.received and logged.
(function () {
  var app = { received: [], answers: [] };

  function record(name, args) {
    var entry = { call: name, args: Array.prototype.slice.call(args) };
    app.received.push(entry);
    console.log('page received ' + name + ' ' + JSON.stringify(entry.args));
  }

  // Calls a native action; its answer lands in app.answers.
  app.call = function (service, action, args) {
    return hybrid.exec(
      function (message) {
        app.answers.push({ service: service, action: action, ok: true, message: message });
        console.log(service + '.' + action + ' answered OK: ' + JSON.stringify(message));
      },
      function (message) {
        app.answers.push({ service: service, action: action, ok: false, message: message });
        console.log(service + '.' + action + ' answered error: ' + JSON.stringify(message));
      },
      service, action, args);
  };

  app.lastAnswer = function () { return app.answers[app.answers.length - 1]; };
  app.lastReceived = function () { return app.received[app.received.length - 1]; };

  // Opens the share sheet the way the page's share link does.
  app.share = function (content, link, image) {
    // Lower-case brackets still decode, but a "][" of the text cannot pass for the separator.
    var text = encodeURIComponent(content).replace(/%20/g, '+')
      .replace(/%5B/g, '%5b').replace(/%5D/g, '%5d');
    var fields = [text, link];
    if (image !== undefined) fields.push(image);
    location.hash = '#/%5BUMShare%5D' + fields.join('%5D%5B');
  };

  app.start = function () { console.log('page started at ' + location.href); };

  window.Payment = { callback: function () { record('Payment.callback', arguments); } };
  window.EasemobIM = { receive: function () { record('EasemobIM.receive', arguments); } };
  window.UMShare = { callback: function () { record('UMShare.callback', arguments); } };
  window.toUrl = function () { record('toUrl', arguments); };
  window.onPush = function () { record('onPush', arguments); };
  window.handleOpenURL = function () { record('handleOpenURL', arguments); };
  window.app = app;
})();

// The ground of the callback manager: the host's callbacks, its subscriptions and the hidden window. It lives on the
// connector thread, under the engine lock; only the callbacks themselves are for any thread.
#pragma once

#include <memory>
#include <optional>

#include "api/host_callbacks.h"
#include "api/subscription_registers.h"
#include "model/ports/connector_callbacks.h"
#include "platform/message_loop.h"

namespace velmar {

class TBaseCallbackManager : public IConnectorCallbacks {
 public:
  virtual ~TBaseCallbackManager() = default;

  // What needs the connector thread is made and released by these two, on that thread.
  virtual void ExecuteCreate();
  virtual void ExecuteDestroy();

  THostCallbacks& Callbacks() { return m_Callbacks; }

  void InvokeInitializedAfterLogin();
  void InvokeKrovanResultCallback(const KrovanTextMessageRec& a_KrovanTextMessage) override;
  void InvokeKrovanResultCallback(std::string_view a_strErrorMessage) override;

 protected:
  virtual void ProcessMessage(TMessage& message) = 0;
  TWindowHandle Handle() const { return m_Window ? m_Window->Handle() : NoWindow; }

  // Null unless the host wants that series now.
  std::shared_ptr<TDLLSerieRegister> FindActiveSerie(const TDataSerieIdentifier& a_DataSerieID) const;
  // The same, of its asset's register that the caller has found already.
  static std::shared_ptr<TDLLSerieRegister> FindActiveSerie(const TDLLAssetRegister& asset,
                                                            const TDataSerieIdentifier& a_DataSerieID);

  THostCallbacks m_Callbacks;
  TListMap<TAssetIdentifier, std::shared_ptr<TDLLAssetRegister>> m_dctAssets;

 private:
  void DeliverKrovanResult(TKrovanResult result, std::string_view message);

  std::optional<TMessageWindow> m_Window;
};

}  // namespace velmar

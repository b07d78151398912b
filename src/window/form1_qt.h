// The main window: the input and output paths, the clip fields, the status
// line and the Start, Abort and Browse buttons.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "window/controller.h"
#include "window/queue.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vorelda {

class Form1 : public QWidget, public ControllerPlatform, public QueueWindow {
  Q_OBJECT

 public:
  explicit Form1(QWidget* parent = nullptr);
  ~Form1() override;

  // The controls' actions, as their clicks run them.
  void Browse();
  void StartClicked();
  void AbortClicked();

  // Files given on the command line: one fills the window as Browse does,
  // several make a queue for Start.
  void TakeFiles(const std::vector<std::string>& files);

  const Controller& controller() const { return controller_; }
  const Queue& queue() const { return queue_; }

  // QueueWindow
  void ShowInput(const std::string& input) override;
  EncoderJob Job() const override;
  void ShowStatus(const std::string& status, const std::string& tip) override;

  // ControllerPlatform
  void SetStatus(const std::string& text) override;
  void SetStatusTip(const std::string& text) override;
  void SetBusy(bool busy) override;
  void ProcessEvents() override;
  std::unique_ptr<Child> NewChild() override;
  void KillProc(const std::string& imageName) override;
  EncoderLocation Encoder() override;
  FileFacts OutputFile(const std::string& path) override;
  HeaderResult AddInfoHeader(const std::string& path, const EncoderTag& encoder,
                             uint64_t keepFrames) override;
  Mp3Length MeasureMp3(const std::string& path) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CentreOnScreen();
  void InputChanged(const QString& now);

  Controller controller_{*this};
  Queue queue_;
  std::string input_;  // the input field's text before its latest change
  bool loaded_ = false;
  bool closeAfterRun_ = false;

  QLabel* label1_ = nullptr;
  QLineEdit* text1_ = nullptr;
  QLineEdit* text2_ = nullptr;
  QLineEdit* text3_ = nullptr;
  QLineEdit* text4_ = nullptr;
  QCheckBox* check1_ = nullptr;
  QPushButton* command1_ = nullptr;
  QPushButton* command2_ = nullptr;
  QPushButton* command4_ = nullptr;
};

// The check box value as the encoder's job takes it: 0 clear, 1 ticked,
// 2 grey.
int CheckValue(const QCheckBox& box);

}  // namespace vorelda
